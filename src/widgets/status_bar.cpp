// status_bar: placeholder until written.
