// progress_bar: placeholder until written.
