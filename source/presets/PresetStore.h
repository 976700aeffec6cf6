#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The preset files: one XML file per preset, named after the preset, directly in one
    folder (by default "Vantorel_Presets" in the user's documents folder). Paths, names,
    the listing, safe saving and removal live here; the preset bar only shows them.

    Every instance, in every format, reads and writes the same folder: nothing here keeps
    a listing between calls, and a caller that needs a name and its position together takes
    them from one listing. Message thread only. */
class PresetStore
{
public:
    /** The folder's name under the documents folder, and the extension of a preset file. */
    static inline const juce::String folderName { "Vantorel_Presets" };
    static inline const juce::String extension { ".vtrpreset" };

    /** The user's presets, in folderName under the documents folder; no folder at all (an
        empty listing, nothing saved) where the platform reports no documents folder. */
    PresetStore();

    /** The presets in `folder`. Whether names that differ only in letter case name the same
        file defaults to what the platform's file systems do; the file system is asked as
        well (see savedAs). */
    explicit PresetStore (juce::File folder, bool namesIgnoreCase = ! juce::File::areFileNamesCaseSensitive());

    /** The user's preset folder (juce::File() without a documents folder). */
    static juce::File userFolder();

    /** The folder holding the presets; juce::File() when there is none. */
    const juce::File& getFolder() const noexcept { return folder; }

    /** The file a preset name is stored in: the name as it is, directly in the folder.
        juce::File() for a name no file in the folder can have (one holding a path
        separator), or when there is no folder. */
    juce::File fileFor (const juce::String& name) const;

    /** Names of the presets in the folder, in the order the file system lists them: each
        file's name up to the first ".vtrpreset" (letter case counts). */
    juce::StringArray list() const;

    /** The listed name of the preset whose file saving under `name` would overwrite, if any:
        the same name, or, where names ignore letter case (or the volume holding the folder
        does), the same name in other letters. */
    std::optional<juce::String> savedAs (const juce::String& name) const;

    /** Applies the named preset's file to the parameters if it is a valid parameter tree
        (clearing the undo history); false, changing nothing, otherwise. */
    bool load (juce::AudioProcessorValueTreeState& parameters, const juce::String& name) const;

    /** Writes the parameters as the named preset (the name made safe), replacing one of the
        same name. An existing preset stays as it was if the new one cannot be written. */
    bool save (juce::AudioProcessorValueTreeState& parameters, const juce::String& name) const;

    /** Removes the named preset's file: into the desktop's trash where there is one (so a
        misclick can be undone there), deleted otherwise. False if there was no such file or
        it could not be removed. */
    bool remove (const juce::String& name) const;

    /** A typed name made safe as a file name inside the preset folder: path separators and
        characters no file system accepts become '_', and a name Windows keeps for a device
        (CON, NUL, COM1, ...) gets a '_' after it, so the preset lands in the folder and is
        listed under exactly this name on every platform. */
    static juce::String makeSafeName (const juce::String& typed);

    /** The name a typed text is saved under: its first maxLength characters, made safe. */
    static juce::String nameToSave (const juce::String& typed, int maxLength);

private:
    juce::File folder;
    bool namesIgnoreCase;
};
