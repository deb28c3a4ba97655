// find_dialog: placeholder until written.
