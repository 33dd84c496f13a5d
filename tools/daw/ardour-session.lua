-- Drives Ardour's headless Lua interpreter (ardour7-lua) for ardour-check.sh.
-- Settings come from the environment:
--   DAW_MODE      "create": new session with one stereo track, Scorch Box
--                 inserted and its parameters set, a placeholder take
--                 recorded from the dummy backend, session saved.
--                 "inspect": reopen the saved session, print the plug-in's
--                 parameter values and, with DAW_RESAVE, save the reopened
--                 session again as that snapshot.
--                 "bounce": reopen the saved session and bounce the track
--                 through its plug-ins (Ardour's offline render of a track,
--                 latency compensated) over the session range; print the
--                 bounced files as "BOUNCED PATH", one per channel.
--   DAW_DIR, DAW_NAME  session folder and name
--   DAW_RATE      sample rate
--   DAW_SECONDS   length of the placeholder take (create)
--   DAW_PARAMS    "INDEX=VALUE INDEX=VALUE ..." normalised values (create)
--   DAW_PLUGIN_ID VST3 class id of the plug-in
--   DAW_SETTLE    seconds to let the reopened session run first (inspect)
--                 "presets": new session; print the presets Ardour lists for
--                 the plug-in (LV2 and VST3), insert the LV2, load each preset
--                 of DAW_LOAD in turn and save a snapshot after each.
--   DAW_LV2_URI   URI of the LV2 plug-in (presets)
--   DAW_LOAD      preset labels to load, separated by "|" (presets)
-- Parameter values go to stdout as "PARAM INDEX LABEL VALUE", listed presets
-- as "PRESET FORMAT<tab>LABEL<tab>URI", loaded ones as "LOADED SNAPSHOT<tab>LABEL";
-- progress and errors to stderr.

local function log (...)
	local parts = {}
	for i, v in ipairs ({...}) do parts[i] = tostring (v) end
	io.stderr:write (table.concat (parts, " ") .. "\n")
	io.stderr:flush ()
end

local function fail (message)
	log ("ardour-session: " .. message)
	os.exit (1)
end

local mode = os.getenv ("DAW_MODE") or ""
local dir = os.getenv ("DAW_DIR") or fail ("DAW_DIR not set")
local name = os.getenv ("DAW_NAME") or fail ("DAW_NAME not set")
local rate = tonumber (os.getenv ("DAW_RATE") or "48000")
local pluginId = os.getenv ("DAW_PLUGIN_ID") or fail ("DAW_PLUGIN_ID not set")

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend then fail ("no dummy backend") end
backend:set_device_name ("Silence")
backend:set_sample_rate (rate)
if AudioEngine:start (false) ~= 0 then fail ("engine did not start") end

local function findPlugin (route)
	local i = 0
	while true do
		local proc = route:nth_plugin (i)
		if proc:isnil () then return nil end
		local insert = proc:to_insert ()
		if not insert:isnil () and insert:plugin (0):unique_id () == pluginId then
			return proc, insert:plugin (0)
		end
		i = i + 1
	end
end

local function printParameters (proc, plugin)
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (i) and plugin:parameter_is_control (i) then
			local value = ARDOUR.LuaAPI.get_processor_param (proc, i)
			-- stdout is read by ardour-check.sh
			print (string.format ("PARAM %d %s %.9g", i, plugin:parameter_label (i), value))
		end
	end
end

if mode == "create" then
	local seconds = tonumber (os.getenv ("DAW_SECONDS") or "5")
	if not create_session (dir, name, rate) then fail ("cannot create session") end
	local tracks = Session:new_audio_track (2, 2, nil, 1, "Guitar", -1, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("no track") end
	local track = tracks:front ()

	local proc = ARDOUR.LuaAPI.new_plugin (Session, pluginId, ARDOUR.PluginType.VST3, "")
	if proc:isnil () then fail ("plug-in " .. pluginId .. " not found (is the VST3 cache current?)") end
	if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("cannot insert plug-in") end

	-- Values set right after the insert are lost when the plug-in is first
	-- activated: let the engine run it for a moment first.
	sleep (0.5)
	for index, value in string.gmatch (os.getenv ("DAW_PARAMS") or "", "(%d+)=([%d%.eE+-]+)") do
		if not ARDOUR.LuaAPI.set_processor_param (proc, tonumber (index), tonumber (value)) then
			fail ("cannot set parameter " .. index)
		end
	end

	sleep (0.5)
	-- Record a placeholder take; ardour-check.sh replaces its audio files.
	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	Session:goto_start (false)
	Session:maybe_enable_record (false)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	local waited = 0
	while not Session:actively_recording () and waited < 100 do sleep (0.05); waited = waited + 1 end
	if not Session:actively_recording () then fail ("recording did not start") end
	sleep (seconds)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	waited = 0
	while Session:transport_rolling () and waited < 100 do sleep (0.05); waited = waited + 1 end
	sleep (0.5)
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	Session:disable_record (false, false)

	printParameters (proc, proc:to_insert ():plugin (0))
	if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("cannot save session") end
	log ("ardour-session: session created")
elseif mode == "inspect" then
	if not load_session (dir, name) then fail ("cannot load session") end
	sleep (tonumber (os.getenv ("DAW_SETTLE") or "0.5"))
	-- Save first: reading a value through Ardour's Lua API can itself send
	-- Ardour's idea of it to the plug-in.
	local snapshot = os.getenv ("DAW_RESAVE")
	if snapshot and snapshot ~= "" then
		if Session:save_state (snapshot, false, false, false, false, false) ~= 0 then fail ("cannot save snapshot") end
	end
	local found = false
	for route in Session:get_routes ():iter () do
		local proc, plugin = findPlugin (route)
		if proc then
			found = true
			printParameters (proc, plugin)
		end
	end
	if not found then fail ("plug-in missing from the reopened session") end
	log ("ardour-session: session inspected")
elseif mode == "bounce" then
	if not load_session (dir, name) then fail ("cannot load session") end
	local route = Session:route_by_name ("Guitar")
	if route:isnil () then fail ("no track") end
	local track = route:to_track ()
	local itt = ARDOUR.InterThreadInfo ()
	local region = track:bounce_range (Session:current_start_sample (), Session:current_end_sample (), itt,
		track:main_outs (), false, "bounce", false)
	if region:isnil () then fail ("bounce failed") end
	local audio = region:to_audioregion ()
	for c = 0, audio:n_channels () - 1 do
		print ("BOUNCED " .. region:source (c):to_filesource ():path ())
	end
	log ("ardour-session: track bounced")
elseif mode == "presets" then
	local lv2Uri = os.getenv ("DAW_LV2_URI") or fail ("DAW_LV2_URI not set")
	if not create_session (dir, name, rate) then fail ("cannot create session") end
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		local format = nil
		if info.type == ARDOUR.PluginType.LV2 and info.unique_id == lv2Uri then format = "LV2" end
		if info.type == ARDOUR.PluginType.VST3 and info.unique_id == pluginId then format = "VST3" end
		if format then
			print (string.format ("PLUGIN %s", format))
			for preset in info:get_presets ():iter () do
				print (string.format ("PRESET %s\t%s\t%s", format, preset.label, preset.uri))
			end
		end
	end

	local tracks = Session:new_audio_track (2, 2, nil, 1, "Guitar", -1, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("no track") end
	local proc = ARDOUR.LuaAPI.new_plugin (Session, lv2Uri, ARDOUR.PluginType.LV2, "")
	if proc:isnil () then fail ("LV2 plug-in " .. lv2Uri .. " not found") end
	if tracks:front ():add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("cannot insert plug-in") end
	sleep (0.5)
	local plugin = proc:to_insert ():plugin (0)
	local index = 0
	for label in string.gmatch (os.getenv ("DAW_LOAD") or "", "[^|]+") do
		local preset = plugin:preset_by_label (label)
		if not preset or not preset.valid then fail ("Ardour has no preset '" .. label .. "'") end
		if not plugin:load_preset (preset) then fail ("loading preset '" .. label .. "' failed") end
		sleep (0.3)
		index = index + 1
		local snapshot = string.format ("preset%02d", index)
		if Session:save_state (snapshot, false, false, false, false, false) ~= 0 then fail ("cannot save snapshot") end
		print (string.format ("LOADED %s\t%s", snapshot, plugin:last_preset ().label))
	end
	log ("ardour-session: presets listed and loaded")
else
	fail ("DAW_MODE must be create, inspect, bounce or presets")
end

close_session ()
