// panel: placeholder until written.
