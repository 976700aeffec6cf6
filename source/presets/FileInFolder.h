#pragma once

#include <juce_core/juce_core.h>

/** The file of a name (no path separators in it) directly in a folder. JUCE's getChildFile
    takes a name that starts with '~' on Linux ("~lead.vtrpreset") for a path in the home
    folder; behind "./" every name stays in the folder. */
inline juce::File fileInFolder (const juce::File& folder, const juce::String& fileName)
{
    return folder.getChildFile ("./" + fileName);
}
