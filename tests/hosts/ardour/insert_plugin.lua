-- ardour7-lua insert_plugin.lua DIR NAME FORMAT PRESET STEP BEFORE AFTER [KEY=VALUE ...]
-- Inserts Vantrel (FORMAT LV2 or VST3) on the track "Clip", chooses the factory
-- preset PRESET from the host's list, sets each KEY=VALUE the way a user turning a
-- control does, draws a step of the input level (BEFORE until sample STEP, AFTER
-- from there) on its automation lane set to play, and saves the session.
-- LV2 keys are parameter IDs (the control ports' symbols) with plain values; VST3
-- keys are parameter indexes with the normalised values Ardour shows for JUCE's
-- VST3 parameters.
-- The LV2 is then played from the session's start while its output controls are
-- read, and bypassed with Ardour's own button; none of that is saved.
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

local insert = processor:to_insert()
local plugin = insert:plugin(0)
local record = plugin:preset_by_label(preset)
assert(record, "no preset labelled " .. preset)
assert(plugin:load_preset(record), "cannot load the preset")
ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)

-- What Ardour offers for each control: its parameter number, name and label, whether
-- it is a switch, whole steps or a menu, and how its automation lane interpolates
-- (0 stepped, 1 linear).
local automatable = processor:to_automatable()
for parameter in automatable:all_automatable_params():iter() do
  local control = automatable:automation_control(parameter, false)
  local desc = control:desc()
  if control:name() ~= "hidden" then
    print(string.format("CONTROL %d|%s|%s|%s|%s|%s|%d", parameter:id(), control:name(), desc.label, tostring(desc.toggled),
                        tostring(desc.integer_step), tostring(desc.enumeration), control:alist():interpolation()))
  end
end

-- The plug-in's output controls, each with its place among the plug-in's control
-- parameters (how ARDOUR.LuaAPI.get_processor_param reads it).
local outputs = {}
for n = 0, plugin:parameter_count() - 1 do
  local port, found = plugin:nth_parameter(n, false)
  if found and plugin:parameter_is_output(port) then
    print(string.format("OUTPUT %d|%s", port, plugin:parameter_label(port)))
    outputs[#outputs + 1] = { port = port, nth = n }
  end
end

-- An LV2 control port's parameter number by its symbol. Ardour's Lua names no
-- symbols, but the session file does, beside each of the insert's controls.
local numbers = {}
if format == "LV2" then
  Session:save_state("", false, false, false, false, false)
  local file = assert(io.open(dir .. "/" .. name .. ".ardour"))
  local text = file:read("a")
  file:close()
  for attributes in text:gmatch("<Controllable ([^>]*)>") do
    local parameter, symbol = attributes:match('parameter="(%d+)"'), attributes:match('symbol="([^"]+)"')
    if parameter and symbol then
      numbers[symbol] = tonumber(parameter)
    end
  end
end

local function control_for(key)
  local parameter = format == "LV2" and numbers[key] or tonumber(key)
  assert(parameter, "no parameter " .. key)
  local control = automatable:automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, parameter), false)
  assert(not control:isnil(), "no control for parameter " .. key)
  return control
end

for i = 8, #arg do
  local key, value = arg[i]:match("^([^=]+)=(.+)$")
  control_for(key):set_value(tonumber(value), PBD.GroupControlDisposition.NoGroup)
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

if format == "LV2" then
  -- The session played from its start: the output controls after each cycle, and
  -- then the transport's position.
  local last = Session:current_end_sample()
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  for _ = 1, 1000 do
    ARDOUR.LuaAPI.wait_for_process_callback(1, 1000)
    local values = {}
    for i, output in ipairs(outputs) do
      values[i] = ARDOUR.LuaAPI.get_processor_param(processor, output.nth, false)
    end
    local position = Session:transport_sample()
    for i, output in ipairs(outputs) do
      print(string.format("READ %d|%d|%.9g", output.port, position, values[i]))
    end
    if position > last then
      break
    end
  end
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)

  -- Ardour's bypass button, off and on again: what the insert and each control hold.
  local function report(label)
    print(string.format("%s enabled=%s active=%s", label, tostring(insert:enabled()), tostring(insert:active())))
    for parameter in automatable:all_automatable_params():iter() do
      print(string.format("%s %d|%.9g", label, parameter:id(), automatable:automation_control(parameter, false):get_value()))
    end
  end
  insert:enable(false)
  ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)
  report("BYPASSED")
  insert:enable(true)
  ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)
  report("RESUMED")
end
close_session()
