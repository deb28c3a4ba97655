// rich_edit: placeholder until written.
