// The built Vantorel.lv2 as LV2 hosts see it, through lilv: its description (name, maker,
// parameters, ports, editor), the sound through it at the usual rates, blocks of any length,
// state carried from one instance to another, and hosts that offer nothing at all.

#include "helpers/Lv2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>

using namespace testhelpers;

namespace
{
    // Path of the built bundle, fixed at build time; every Lv2World below loads its description
    // from it.
    const std::string bundle = VANTOREL_LV2_BUNDLE;
    // Namespace prefixes joined with local names to form the full URIs that world.has, world.get
    // and world.objects compare against; rdfType and patchWritable are already whole predicate
    // URIs.
    const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
    const std::string rdfs = "http://www.w3.org/2000/01/rdf-schema#";
    const std::string rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
    const std::string doap = "http://usefulinc.com/ns/doap#";
    const std::string foaf = "http://xmlns.com/foaf/0.1/";
    const std::string patchWritable = "http://lv2plug.in/ns/ext/patch#writable";

    // Two channels that Lv2Instance::process reads and overwrites in place, so a rendered Stereo
    // holds the output where the input was.
    struct Stereo
    {
        std::vector<float> left, right;
    };

    /** A click of 0.5 at sample 100 on the left; on the right the same click inverted in
        stereo, silence in mono. */
    Stereo clicks (size_t length, bool stereo)
    {
        // Both channels start silent at the given length; the length must exceed 100, since the
        // click is written at index 100 without a check.
        Stereo s { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
        s.left[100] = 0.5f;
        // The right channel stays all zeros in mono, which is what the processing test later
        // expects to come out on the right.
        if (stereo)
            s.right[100] = -0.5f;
        return s;
    }

    /** Runs the whole signal through, in blocks of the given lengths taken in turn. */
    Stereo render (Lv2Instance& plugin, Stereo signal, const std::vector<uint32_t>& blockLengths)
    {
        // Position in the signal; the loop runs until every sample has passed through exactly one
        // process call.
        size_t at = 0;
        for (size_t i = 0; at < signal.left.size(); ++i)
        {
            // Lengths are taken in turn by i modulo their count and clamped to what is left: 48000
            // samples in blocks of 512 give 93 full blocks (47616 samples) and a last block of
            // 384. A 0 in the list sends an empty block and leaves at unchanged, so the list needs
            // at least one nonzero length or the loop never ends.
            const auto n = (uint32_t) std::min<size_t> (blockLengths[i % blockLengths.size()], signal.left.size() - at);
            plugin.process (signal.left.data() + at, signal.right.data() + at, n);
            at += n;
        }
        // The signal was taken by value, so the caller's input is untouched and the returned copy
        // holds the output.
        return signal;
    }

    /** Index of the first sample that is not exactly 0, or the length. */
    size_t firstSound (const std::vector<float>& x)
    {
        // Only an exact 0.0f counts as silence, so even tiny numerical noise before the echo moves
        // the result; an all-silent vector yields its length, which then fails any onset
        // comparison.
        return (size_t) (std::find_if (x.begin(), x.end(), [] (float v) { return v != 0.0f; }) - x.begin());
    }
} // namespace

//==============================================================================
TEST (Lv2Description, NamesTheDelayItsMakerAndItsEditor)
{
    // Each test builds its own world from the bundle; plugin is null when the bundle does not
    // describe lv2PluginUri, and the assertion stops the test before any lilv call on it.
    Lv2World world (bundle);
    ASSERT_NE (world.plugin, nullptr) << "no plug-in " << lv2PluginUri << " in " << bundle;

    const Lv2World::Node name (lilv_plugin_get_name (world.plugin));
    const Lv2World::Node maker (lilv_plugin_get_author_name (world.plugin));
    const Lv2World::Node homepage (lilv_plugin_get_author_homepage (world.plugin));
    EXPECT_STREQ (lilv_node_as_string (name), "Vantorel");
    EXPECT_STREQ (lilv_node_as_string (maker), "Korvane");
    EXPECT_STREQ (lilv_node_as_string (homepage), "https://korvane.example");
    // Class membership is checked as an rdf:type triple on the plug-in URI rather than through a
    // lilv class lookup.
    EXPECT_TRUE (world.has (lv2PluginUri, rdfType, lv2 + "DelayPlugin"));
    // Version numbers are compared as the literal strings the description holds.
    EXPECT_EQ (world.get (lv2PluginUri, lv2 + "minorVersion"), "0");
    EXPECT_EQ (world.get (lv2PluginUri, lv2 + "microVersion"), "1");

    // Nothing is required of a host: the plug-in copes without a URID map, options or
    // bounded blocks; it says it can use them.
    LilvNodes* required = lilv_plugin_get_required_features (world.plugin);
    // The list of required features must be empty; a host that offers nothing may then instantiate
    // the plug-in, as a later processing test does.
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);

    // Each of the three feature URIs must appear among the optionalFeature objects; the streamed
    // feature names the one that is missing.
    const auto optional = world.objects (lv2PluginUri, lv2 + "optionalFeature");
    for (const auto* feature : { LV2_URID__map, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength })
        EXPECT_NE (std::find (optional.begin(), optional.end(), feature), optional.end()) << feature;

    // The state interface must be advertised, since saveState and restoreState in the state tests
    // depend on the host finding it.
    EXPECT_TRUE (world.has (lv2PluginUri, lv2 + "extensionData", "http://lv2plug.in/ns/ext/state#interface"));

    LilvUIs* uis = lilv_plugin_get_uis (world.plugin);
    // Exactly one editor is described; its URI is the plug-in URI with ":UI" appended, and it must
    // be of the X11 UI class.
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const LilvUI* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_EQ (std::string (lilv_node_as_uri (lilv_ui_get_uri (ui))), std::string (lv2PluginUri) + ":UI");
    const auto x11 = world.uri ("http://lv2plug.in/ns/extensions/ui#X11UI");
    EXPECT_TRUE (lilv_ui_is_a (ui, x11));
    lilv_uis_free (uis);
}

TEST (Lv2Description, ListsTheNineParametersWithRangesAndDefaults)
{
    // One expected parameter: the id passed to lv2ParameterUri, its label, its range and default,
    // and whether it is a switch.
    struct Row
    {
        const char* id;
        const char* label;
        double minimum, maximum, defaultValue;
        bool toggled;
    };

    const Row rows[] {
        { "delay", "Delay time", 0.01, 1.0, 0.2, false },
        { "feedback", "Feedback", 0.0, 1.0, 0.7, false },
        { "cutoff", "cutoff", 100.0, 4000.0, 1000.0, false },
        { "ishpf", "ishpf", 0.0, 1.0, 0.0, true },
        { "panic", "panic", 0.0, 1.0, 0.0, true },
        { "feedbackboost", "feedbackboost", 0.0, 1.0, 1.0, true },
        { "onoff", "onoff", 0.0, 1.0, 1.0, true },
        { "mix", "mix", 0.0, 1.0, 0.0, true },
        { "oversampling", "oversampling", 0.0, 1.0, 0.0, true },
    };

    Lv2World world (bundle);
    ASSERT_NE (world.plugin, nullptr);

    // Both lists are sorted before comparing because the order of objects from the world is not
    // fixed; equality then also rules out any extra or missing writable parameter.
    auto writable = world.objects (lv2PluginUri, patchWritable);
    std::vector<std::string> expected;
    for (const auto& row : rows)
        expected.push_back (lv2ParameterUri (row.id));
    std::sort (writable.begin(), writable.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (writable, expected);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        const auto p = lv2ParameterUri (row.id);
        EXPECT_TRUE (world.has (p, rdfType, lv2 + "Parameter"));
        EXPECT_EQ (world.get (p, rdfs + "label"), row.label);
        // Numeric literals come back as strings and are parsed with stod; the 1e-6 tolerance
        // absorbs formatting of values such as 0.01.
        EXPECT_NEAR (std::stod (world.get (p, lv2 + "minimum")), row.minimum, 1e-6);
        EXPECT_NEAR (std::stod (world.get (p, lv2 + "maximum")), row.maximum, 1e-6);
        EXPECT_NEAR (std::stod (world.get (p, lv2 + "default")), row.defaultValue, 1e-6);

        // A switch says so with its range, as LV2 parameters do (hosts show a toggle for
        // atom:Bool); port properties are for ports only.
        EXPECT_EQ (world.get (p, rdfs + "range"), row.toggled ? LV2_ATOM__Bool : LV2_ATOM__Float);
        // Parameters must carry no portProperty at all, so the toggle state rests on the range
        // alone.
        EXPECT_TRUE (world.objects (p, lv2 + "portProperty").empty());
    }
}

TEST (Lv2Description, PortsInTheOrderTheEntryPointHandles)
{
    struct Row
    {
        const char* symbol;
        uint32_t index;
        const char* direction;
        const char* kind;
        bool optional;
    };

    const std::string atomPort = "http://lv2plug.in/ns/ext/atom#AtomPort";
    const Row rows[] {
        { "audio_in_1", 0, "InputPort", "AudioPort", false },
        { "audio_in_2", 1, "InputPort", "AudioPort", false },
        { "audio_out_1", 2, "OutputPort", "AudioPort", false },
        { "audio_out_2", 3, "OutputPort", "AudioPort", false },
        { "in", 4, "InputPort", "AtomPort", true },
        { "out", 5, "OutputPort", "AtomPort", true },
        { "latency", 6, "OutputPort", "ControlPort", true },
        { "freeWheeling", 7, "InputPort", "ControlPort", true },
        { "enabled", 8, "InputPort", "ControlPort", true },
    };

    Lv2World world (bundle);
    ASSERT_NE (world.plugin, nullptr);
    // The port count must equal the table's, so a port added to the description without a row
    // fails here.
    EXPECT_EQ (lilv_plugin_get_num_ports (world.plugin), std::size (rows));

    const auto optional = world.uri (lv2 + "connectionOptional");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.symbol);
        // Ports are looked up by symbol, and the index is then checked, so a reordering shows as a
        // wrong index for a named port.
        const Lv2World::Node symbol (lilv_new_string (world.world, row.symbol));
        const auto* port = lilv_plugin_get_port_by_symbol (world.plugin, symbol);
        ASSERT_NE (port, nullptr);
        EXPECT_EQ (lilv_port_get_index (world.plugin, port), row.index);

        const auto direction = world.uri (lv2 + row.direction);
        const auto kind = world.uri (std::string (row.kind) == "AtomPort" ? atomPort : lv2 + row.kind);
        EXPECT_TRUE (lilv_port_is_a (world.plugin, port, direction));
        EXPECT_TRUE (lilv_port_is_a (world.plugin, port, kind));
        // Only the atom and control ports may be left unconnected; the four audio ports must
        // always be connected by a host.
        EXPECT_EQ (lilv_port_has_property (world.plugin, port, optional), row.optional);
    }
}

//==============================================================================
TEST (Lv2Processing, EchoOnTheDelaysSampleAtEachRateMonoAndStereo)
{
    Lv2World world (bundle);
    ASSERT_NE (world.plugin, nullptr);

    // Three rates times mono and stereo give six fresh instances, each announcing blocks of 512.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const bool stereo : { false, true })
        {
            SCOPED_TRACE (std::to_string ((int) rate) + (stereo ? " Hz stereo" : " Hz mono"));
            Lv2Instance plugin (world, rate, 512);
            ASSERT_TRUE (plugin.isValid());

            // One echo, the delayed signal alone.
            plugin.setParameter ("delay", 0.25f);
            plugin.setParameter ("feedback", 0.0f);

            // Expected echo offset in samples: 11025 at 44100 Hz, 12000 at 48000 Hz, 24000 at
            // 96000 Hz.
            const auto delay = (size_t) std::lround (0.25 * rate);
            // The click sits at 100, the echo at 100 plus the delay, and 4000 further samples
            // leave room to find the echo's peak.
            const auto out = render (plugin, clicks (100 + delay + 4000, stereo), { 512 });

            // The first nonzero output must be exactly at the echo, so the dry click at 100 must
            // not appear at all.
            EXPECT_EQ (firstSound (out.left), 100 + delay);
            // The peak is found by absolute value, so a negative swing counts; it must fall within
            // two samples after the onset and exceed 0.02.
            const auto peak = std::max_element (out.left.begin(), out.left.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_LE ((size_t) (peak - out.left.begin()), 100 + delay + 2) << "the echo's peak lies after its onset";
            EXPECT_GT (std::abs (*peak), 0.02f);

            // Stereo output must be the exact negation of the left sample for sample, showing both
            // channels pass through identical processing; in mono the right must stay exactly
            // zero.
            for (size_t i = 0; i < out.left.size(); ++i)
                ASSERT_EQ (out.right[i], stereo ? -out.left[i] : 0.0f) << "sample " << i;
        }
}

TEST (Lv2Processing, AnyBlockLengthGivesTheSameSound)
{
    Lv2World world (bundle);
    ASSERT_NE (world.plugin, nullptr);

    // A click plus a slow sine, so every block of any length carries nonzero input and any seam
    // between blocks would show.
    const auto signal = [] {
        auto s = clicks (48000, true);
        for (size_t i = 0; i < s.left.size(); ++i)
            s.left[i] += 0.1f * std::sin ((float) i * 0.01f);
        return s;
    }();

    // The reference is rendered in blocks of 512 with 512 announced; every case below must
    // reproduce it bit for bit.
    Lv2Instance reference (world, 48000.0, 512);
    ASSERT_TRUE (reference.isValid());
    const auto expected = render (reference, signal, { 512 });

    struct Case
    {
        const char* name;
        uint32_t announced;
        HostFeatures features;
        std::vector<uint32_t> blocks;
    };

    // 0-length runs and blocks longer than announced (or than the plug-in's own choice of 4096
    // when the host announces nothing) among odd lengths.
    const Case cases[] {
        { "odd lengths", 512, HostFeatures::full, { 1, 7, 333, 0, 511, 64 } },
        { "longer than announced", 256, HostFeatures::full, { 1000, 0, 257, 3 } },
        { "single samples", 512, HostFeatures::full, { 1 } },
        { "no features, long blocks", 0, HostFeatures::none, { 5000, 0, 1, 4097, 12000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last argument is true only for the full-feature cases.
        Lv2Instance plugin (world, 48000.0, c.announced, c.features, c.features == HostFeatures::full);
        ASSERT_TRUE (plugin.isValid());
        const auto out = render (plugin, signal, c.blocks);

        for (size_t i = 0; i < expected.left.size(); ++i)
        {
            // Exact float equality, not a tolerance: splitting the signal differently must not
            // change a single sample.
            ASSERT_EQ (out.left[i], expected.left[i]) << "sample " << i;
            ASSERT_EQ (out.right[i], expected.right[i]) << "sample " << i;
        }
    }
}

TEST (Lv2Processing, HostThatOffersNothingGetsTheDefaultEcho)
{
    // As lv2apply runs a plug-in: no URID map, no options, event ports left unconnected.
    Lv2World world (bundle);
    ASSERT_NE (world.plugin, nullptr);
    // Announced length 0, no features, and the last argument false.
    Lv2Instance plugin (world, 48000.0, 0, HostFeatures::none, false);
    ASSERT_TRUE (plugin.isValid());

    // Blocks cycle as 0, 1, 9999, 10000: positions go 0, 1, 10000, 20000, so the run ends after
    // one pass with an empty block first.
    const auto out = render (plugin, clicks (20000, true), { 0, 1, 9999, 10000 });
    // 0.2 s at 48000 Hz is 9600 samples, so with the click at 100 the echo starts at 9700.
    EXPECT_EQ (firstSound (out.left), 100u + 9600u) << "the default delay is 0.2 s";
    // Every output sample must be finite, even with no host support at all.
    for (const auto v : out.left)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (Lv2Processing, DisabledByTheHostPassesTheInputThrough)
{
    Lv2World world (bundle);
    ASSERT_NE (world.plugin, nullptr);
    Lv2Instance plugin (world, 48000.0, 512);
    ASSERT_TRUE (plugin.isValid());
    // mix is set away from its default before disabling, so an exact pass-through shows that the
    // host's enabled port overrides the plug-in's own settings.
    plugin.setParameter ("mix", 1.0f);
    plugin.enabled = 0.0f;

    auto signal = clicks (30000, true);
    for (size_t i = 0; i < signal.left.size(); ++i)
        signal.left[i] += 0.2f * std::sin ((float) i * 0.03f);

    const auto out = render (plugin, signal, { 512 });
    // Whole-vector equality: the disabled output must be the input itself, the click and the sine
    // unchanged.
    EXPECT_EQ (out.left, signal.left);
    EXPECT_EQ (out.right, signal.right);
}

TEST (Lv2Processing, ReportsTheOversamplersLatency)
{
    Lv2World world (bundle);
    ASSERT_NE (world.plugin, nullptr);
    Lv2Instance plugin (world, 48000.0, 512);
    ASSERT_TRUE (plugin.isValid());

    std::vector<float> left (512), right (512);
    plugin.process (left.data(), right.data(), 512);
    // Without oversampling no latency is reported after the first block.
    EXPECT_EQ (plugin.latency, 0.0f);

    // The plug-in settles its latency on its own message thread, a moment after the switch.
    plugin.setParameter ("oversampling", 1.0f);
    // Polls for up to 400 blocks with a 5 ms pause after each, about two seconds at most, stopping
    // as soon as a nonzero latency appears.
    for (int i = 0; i < 400 && plugin.latency == 0.0f; ++i)
    {
        plugin.process (left.data(), right.data(), 512);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_EQ (plugin.latency, 60.0f) << "the VST3 module reports 60 samples at 48 kHz";
}

//==============================================================================
TEST (Lv2State, SavedByOneInstanceRestoresInASecond)
{
    // Every value differs from its default in the description table, so a restore that skipped any
    // parameter would leave it unreported.
    const std::map<std::string, float> settings {
        { "delay", 0.47f }, { "feedback", 0.35f }, { "cutoff", 2345.5f }, { "ishpf", 1.0f }, { "panic", 1.0f },
        { "feedbackboost", 0.0f }, { "onoff", 0.0f }, { "mix", 1.0f }, { "oversampling", 1.0f },
    };

    std::string session;
    {
        Lv2World world (bundle);
        ASSERT_NE (world.plugin, nullptr);
        Lv2Instance first (world, 48000.0, 512);
        ASSERT_TRUE (first.isValid());
        for (const auto& [id, value] : settings)
            first.setParameter (id, value);
        std::vector<float> left (512), right (512);
        first.process (left.data(), right.data(), 512);
        session = first.saveState();
    }
    // An empty session means nothing was saved, and the restore below would test nothing.
    ASSERT_FALSE (session.empty());

    // As a host reopening the session: a new world, a new instance, the saved text.
    Lv2World world (bundle);
    Lv2Instance second (world, 48000.0, 512);
    ASSERT_TRUE (second.isValid());
    ASSERT_TRUE (second.restoreState (session));

    std::vector<float> left (512), right (512);
    second.process (left.data(), right.data(), 512);

    // Every value differs from its default, so the restore changes each and the plug-in reports
    // each to the host, in the type its description gives (booleans for the switches).
    for (const auto& [id, value] : settings)
    {
        // Each parameter must be reported exactly once after the restore and the following block.
        ASSERT_EQ (second.reported.count (id), 1u) << id << " not reported after the restore";
        EXPECT_NEAR (second.reported[id], value, 1e-4f) << id;
        // The reported atom type must match the range in the description: Bool for switches, Float
        // for the rest.
        EXPECT_EQ (second.reportedTypes[id], isSwitch (id) ? LV2_ATOM__Bool : LV2_ATOM__Float) << id;
    }
}

TEST (Lv2State, ReportsNeverRunPastAHostsSmallOutputBuffer)
{
    // A restore changes all nine values, so the next block reports nine patch:Set messages,
    // some 50 bytes each. Hosts that leave less room than one needs get none, and nothing is
    // written past the room they left, whether the block is taken in one go or, longer than
    // the host announced, in pieces.
    std::string session;
    {
        Lv2World world (bundle);
        Lv2Instance first (world, 48000.0, 512);
        ASSERT_TRUE (first.isValid());
        for (const auto& [id, value] : std::map<std::string, float> { { "delay", 0.47f }, { "feedback", 0.35f }, { "cutoff", 2345.5f },
                                                                       { "ishpf", 1.0f }, { "panic", 1.0f }, { "feedbackboost", 0.0f },
                                                                       { "onoff", 0.0f }, { "mix", 1.0f }, { "oversampling", 1.0f } })
            first.setParameter (id, value);
        std::vector<float> left (512), right (512);
        first.process (left.data(), right.data(), 512);
        session = first.saveState();
    }

    Lv2World world (bundle);
    // 1 MiB of output room, far more than nine reports need.
    constexpr uint32_t allTheRoom = 1u << 20;

    // Five room sizes times two block lengths give ten instances sharing one world; 2048 is longer
    // than the 512 announced, so the block is handled in pieces.
    for (const uint32_t room : { allTheRoom, 0u, 4u, 8u, 16u })
        for (const uint32_t blockLength : { 512u, 2048u })
        {
            SCOPED_TRACE (testing::Message() << room << " bytes of room, blocks of " << blockLength);
            Lv2Instance plugin (world, 48000.0, 512);
            ASSERT_TRUE (plugin.isValid());
            // The room is set before the restore, so the reports it triggers meet the limited
            // buffer.
            plugin.setOutputRoom (room);
            ASSERT_TRUE (plugin.restoreState (session));

            std::vector<float> left (blockLength), right (blockLength);
            plugin.process (left.data(), right.data(), blockLength);

            EXPECT_FALSE (plugin.outputOverrun);
            // With full room all nine values arrive; even 16 bytes is less than one report, so the
            // smaller rooms must receive none.
            EXPECT_EQ (plugin.reported.size(), room == allTheRoom ? 9u : 0u);
        }
}

TEST (Lv2State, RestoredDelayIsHeard)
{
    std::string session;
    {
        Lv2World world (bundle);
        // At 44100 Hz a delay of 0.25 s is 11025 samples.
        Lv2Instance first (world, 44100.0, 512);
        ASSERT_TRUE (first.isValid());
        first.setParameter ("delay", 0.25f);
        first.setParameter ("feedback", 0.0f);
        std::vector<float> left (512), right (512);
        first.process (left.data(), right.data(), 512);
        session = first.saveState();
    }

    Lv2World world (bundle);
    Lv2Instance second (world, 44100.0, 512);
    ASSERT_TRUE (second.isValid());
    ASSERT_TRUE (second.restoreState (session));

    const auto out = render (second, clicks (20000, false), { 512 });
    // The restored instance must sound the echo at 100 plus 11025, that is sample 11125.
    EXPECT_EQ (firstSound (out.left), 100u + (size_t) std::lround (0.25 * 44100.0));
}

TEST (Lv2State, UnreadableStateChangesNothing)
{
    Lv2World world (bundle);
    Lv2Instance plugin (world, 48000.0, 512);
    ASSERT_TRUE (plugin.isValid());
    plugin.setParameter ("delay", 0.3f);
    std::vector<float> left (512), right (512);
    plugin.process (left.data(), right.data(), 512);
    auto session = plugin.saveState();

    // The plug-in's own blob inside the session, damaged: the host hands it over as saved.
    const auto key = session.find ("StateString");
    ASSERT_NE (key, std::string::npos) << session;
    const auto quote = session.find ('"', key);
    ASSERT_NE (quote, std::string::npos);
    // Twelve characters are overwritten with twelve, so the session keeps its length and shape and
    // only the blob's content becomes unreadable.
    session.replace (quote + 1, 12, "this is not!");

    // The delay is moved to 0.6 and a block processed, then reports are cleared, so any later
    // delay report can only come from the restore.
    plugin.setParameter ("delay", 0.6f);
    plugin.process (left.data(), right.data(), 512);
    plugin.reported.clear();
    // The host side still accepts the damaged session; the check is that the plug-in then leaves
    // its values alone.
    ASSERT_TRUE (plugin.restoreState (session));
    plugin.process (left.data(), right.data(), 512);
    EXPECT_EQ (plugin.reported.count ("delay"), 0u) << "a damaged state must leave the delay as it was";
}
