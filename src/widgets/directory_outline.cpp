// directory_outline: placeholder until written.
