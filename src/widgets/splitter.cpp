// splitter: placeholder until written.
