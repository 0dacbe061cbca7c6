-- ardour7-lua export.lua DIR NAME FOLDER START END PRESET_ID
-- Exports samples START..END of the session through the master bus into FOLDER with
-- the export preset PRESET_ID (32-bit float WAV, no dither, no normalisation).
-- Ardour 7.3 can corrupt its heap during an export (also with no plug-in in the
-- session), which may end the process once the file is written: the script says
-- EXPORTED first and then leaves without closing the session.
local dir, name, folder = arg[1], arg[2], arg[3]
local first, last, preset = tonumber(arg[4]), tonumber(arg[5]), arg[6]

AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(dir, name), "cannot load the session")
local export = Session:simple_export()
assert(export:set_preset(preset), "no export preset " .. preset)
export:set_folder(folder)
export:set_range(first, last)
assert(export:check_outputs(), "nothing to export from the master bus")
assert(export:run_export(), "the export failed")
print("EXPORTED")
quit()
