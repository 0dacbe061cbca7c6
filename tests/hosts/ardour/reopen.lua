-- ardour7-lua reopen.lua DIR NAME SNAPSHOT
-- Opens the session as a user reopening a project does, lets the engine run, and
-- saves it again under the snapshot name SNAPSHOT (the original stays as it was),
-- so that what the plug-in and Ardour hold after the restore can be read back.
local dir, name, snapshot = arg[1], arg[2], arg[3]

AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(dir, name), "cannot load the session")
ARDOUR.LuaAPI.wait_for_process_callback(8, 5000)
Session:save_state(snapshot, false, false, false, false, false)
print("REOPENED")
close_session()
