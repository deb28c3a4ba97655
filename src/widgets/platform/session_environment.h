// session_environment: what the program settles in its own environment before the toolkit
// starts, so that starting it writes nothing and starts nothing behind the user's back.
#pragma once

// Call first thing in main, before the application object exists.
// The runtime folder: the toolkit takes XDG_RUNTIME_DIR and creates it when it is missing
// (or creates a folder of its own below the temporary folder when it is unset or unsuitable).
// The program points it at a folder that exists already and that the toolkit accepts (the
// one named, the login's /run/user/UID, or the toolkit's own fallback when that exists);
// when there is none, no runtime folder is used at all and the fallback is made impossible
// to create.
// The session bus: with none named, libdbus would autolaunch a bus daemon that outlives the
// program and leaves files in ~/.dbus. Unless the runtime folder holds the login's bus
// socket (which libdbus finds itself), the bus is switched off: accessibility over the bus
// and the toolkit's other bus services then do nothing.
void SettleSessionEnvironment();
