#pragma once

#include <juce_core/juce_core.h>

/** The user's personal documents folder, as the platform reports it; juce::File() when it
    cannot be found. On Linux JUCE follows the XDG user-dirs settings (XDG_DOCUMENTS_DIR,
    else ~/Documents); on Windows it is the shell's "My Documents". */
inline juce::File userDocumentsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return folder.getFullPathName().isEmpty() ? juce::File() : folder;
}
