// button: placeholder until written.
