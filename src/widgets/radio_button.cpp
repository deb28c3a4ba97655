// radio_button: placeholder until written.
