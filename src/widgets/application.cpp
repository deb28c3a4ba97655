// application: being written.
