// file_list_box: placeholder until written.
