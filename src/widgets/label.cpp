// label: placeholder until written.
