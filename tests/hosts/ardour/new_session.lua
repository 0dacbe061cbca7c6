-- ardour7-lua new_session.lua DIR NAME SAMPLES
-- A 48 kHz session with one stereo track "Clip" holding a region of SAMPLES
-- samples at the start, and a range marker over it. Ardour 7.3's Lua has no audio
-- import and cannot create the session range, so the region is a bounce of the
-- empty track (two mono 32-bit float files the caller then fills with the clip)
-- and the marker is the one the caller turns into the session range.
local dir, name, samples = arg[1], arg[2], tonumber(arg[3])

AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(dir, name, 48000), "cannot create the session")

local track = Session:new_audio_track(2, 2, nil, 1, "Clip", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local region = track:bounce_range(0, samples, ARDOUR.InterThreadInfo(), track:nth_processor(0), false, "clip")
assert(not region:isnil(), "the bounce made no region")
-- No fades: the region plays its samples exactly.
region:to_audioregion():set_fade_in_active(false)
region:to_audioregion():set_fade_out_active(false)
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
Session:locations():add_range(Temporal.timepos_t(0), Temporal.timepos_t(samples))

Session:save_state("", false, false, false, false, false)
print("CREATED")
close_session()
