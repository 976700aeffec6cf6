#pragma once

// The plug-in's LV2 description (manifest.ttl, dsp.ttl, ui.ttl) as JUCE writes it at build
// time, adjusted to what our entry points offer and to the LV2 schemas, so that lv2_validate
// finds nothing to object to:
//
//  - the features JUCE requires become optional (the entry points supply them), the event
//    ports may be left unconnected, and the plug-in is filed as a delay;
//  - the plug-in is also a doap:Project, the class doap:maintainer and doap:release describe;
//  - the switches are parameters with a boolean range (atom:Bool), the way LV2 parameters
//    say it, instead of port properties, which belong to ports;
//  - the property that JUCE's preset stores the program number under is defined, with a label;
//  - the editor names as extension data only interfaces, and as features only features.
//
// JUCE's text must be exactly as expected: a changed JUCE fails the build here instead of
// shipping a description that says something the plug-in does not do.

#include "processor/ParameterIDs.h"

#include <string>

namespace lv2description
{
    /** IDs of the parameters that are switches (on or off). */
    inline constexpr const char* switchIds[] = { ParameterIDs::ishpf, ParameterIDs::panic, ParameterIDs::feedbackboost,
                                                 ParameterIDs::onoff, ParameterIDs::mix, ParameterIDs::oversampling };

    /** Edits the three files in the bundle folder; false with a one-line reason in error. */
    bool adjustBundle (const std::string& folder, std::string& error);

    /** Replaces a file's contents. False if any of it did not reach the file, including
        what only the final flush writes (a full disk shows up when the stream is closed). */
    bool writeText (const std::string& path, const std::string& text);
} // namespace lv2description
