// align_layout: placeholder until written.
