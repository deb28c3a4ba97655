// font_dialog: placeholder until written.
