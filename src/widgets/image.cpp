// image: placeholder until written.
