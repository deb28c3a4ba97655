// drive_combo_box: placeholder until written.
