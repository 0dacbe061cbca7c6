-- ardour7-lua insert_plugin.lua DIR NAME FORMAT PRESET STEP BEFORE AFTER [KEY=VALUE ...]
-- Inserts Vantrel (FORMAT LV2 or VST3) on the track "Clip", chooses the factory
-- preset PRESET from the host's list, sets each KEY=VALUE the way a user turning a
-- control does, draws a step of the input level (BEFORE until sample STEP, AFTER
-- from there) on its automation lane set to play, and saves the session.
-- LV2 keys are parameter IDs with plain values; VST3 keys are parameter indexes
-- with the normalised values Ardour shows for JUCE's VST3 parameters.
local dir, name, format, preset = arg[1], arg[2], arg[3], arg[4]
local step, before, after = tonumber(arg[5]), tonumber(arg[6]), tonumber(arg[7])
local uri = "https://orlind.example/plugins/vantrel"

AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(dir, name), "cannot load the session")
local track = Session:route_by_name("Clip"):to_track()

local processor
if format == "LV2" then
  processor = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
else
  processor = ARDOUR.LuaAPI.new_plugin(Session, "Vantrel", ARDOUR.PluginType.VST3, "")
end
assert(not processor:isnil(), "Ardour does not know the " .. format .. " plug-in")
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "cannot insert the plug-in")

local plugin = processor:to_insert():plugin(0)
local record = plugin:preset_by_label(preset)
assert(record, "no preset labelled " .. preset)
assert(plugin:load_preset(record), "cannot load the preset")
ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)

-- What Ardour offers for each control: its label, and whether it is a switch,
-- whole steps, and how its automation lane interpolates (0 stepped, 1 linear).
local automatable = processor:to_automatable()
local controls = {}
for parameter in automatable:all_automatable_params():iter() do
  local control = automatable:automation_control(parameter, false)
  local desc = control:desc()
  if control:name() ~= "hidden" then
    print(string.format("CONTROL %s|%s|%s|%s|%d", control:name(), desc.label, tostring(desc.toggled),
                        tostring(desc.integer_step), control:alist():interpolation()))
  end
  controls[control:name()] = control
end

local function control_for(key)
  if format == "LV2" then
    return controls["property-" .. uri .. ":" .. key]
  end
  return automatable:automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, tonumber(key)), false)
end

for i = 8, #arg do
  local key, value = arg[i]:match("^([^=]+)=(.+)$")
  local control = control_for(key)
  assert(control, "no control for " .. key)
  control:set_value(tonumber(value), PBD.GroupControlDisposition.NoGroup)
end

local input = control_for(format == "LV2" and "fetInput" or "0")
local lane = input:alist()
lane:set_interpolation(Evoral.InterpolationStyle.Discrete)
lane:add(Temporal.timepos_t(0), before, false, false)
lane:add(Temporal.timepos_t(step), after, false, false)
input:set_automation_state(ARDOUR.AutoState.Play)

ARDOUR.LuaAPI.wait_for_process_callback(8, 5000)
Session:save_state("", false, false, false, false, false)
print("SAVED")
close_session()
