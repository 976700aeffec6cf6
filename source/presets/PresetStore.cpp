#include "PresetStore.h"

#include "DocumentsFolder.h"
#include "FileInFolder.h"
#include "Trash.h"
#include "processor/ParameterTreeReader.h"

PresetStore::PresetStore() : PresetStore (userFolder())
{
}

PresetStore::PresetStore (juce::File presetFolder, bool ignoreCase)
    : folder (std::move (presetFolder)), namesIgnoreCase (ignoreCase)
{
}

juce::File PresetStore::userFolder()
{
    const auto documents = userDocumentsFolder();
    return documents == juce::File() ? juce::File() : documents.getChildFile (folderName);
}

juce::File PresetStore::fileFor (const juce::String& name) const
{
    // A preset is a file directly in the folder: a name that leads elsewhere has none.
    if (folder == juce::File() || name.containsChar ('/') || name.containsChar (juce::File::getSeparatorChar()))
        return {};

    return fileInFolder (folder, name + extension);
}

juce::StringArray PresetStore::list() const
{
    juce::StringArray names;

    if (folder == juce::File())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + extension))
    {
        const auto fileName = file.getFileName();
        const int cut = fileName.indexOf (extension);
        names.add (cut >= 0 ? fileName.substring (0, cut) : fileName);
    }

    return names;
}

juce::String PresetStore::makeSafeName (const juce::String& typed)
{
    juce::String safe;

    for (auto p = typed.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool unsafe = c < 32 || juce::String ("/\\<>:\"|?*").containsChar (c);
        safe << (unsafe ? juce::juce_wchar ('_') : c);
    }

    // Windows opens a device, not a file, for CON, NUL, COM1 and the like, whatever follows the
    // first dot: "nul.vtrpreset" would swallow the preset. A '_' after the stem makes it a file.
    const auto stem = safe.upToFirstOccurrenceOf (".", false, false);
    const auto device = stem.trimEnd().toUpperCase();
    const bool reserved = device == "CON" || device == "PRN" || device == "AUX" || device == "NUL"
                          || ((device.startsWith ("COM") || device.startsWith ("LPT"))
                              && device.length() == 4 && juce::CharacterFunctions::isDigit (device[3]));

    return reserved ? stem + "_" + safe.substring (stem.length()) : safe;
}

juce::String PresetStore::nameToSave (const juce::String& typed, int maxLength)
{
    // Cut first: a cut can leave a device name behind ("CON" and spaces), which the
    // safe name then mends.
    return makeSafeName (typed.substring (0, juce::jmax (0, maxLength)));
}

std::optional<juce::String> PresetStore::savedAs (const juce::String& name) const
{
    const auto names = list();

    if (names.contains (name))
        return name;

    const int sameIgnoringCase = names.indexOf (name, true);

    if (namesIgnoreCase && sameIgnoringCase >= 0)
        return names[sameIgnoringCase];

    // Whatever the platform usually does, the volume holding the folder has the last word.
    if (fileFor (name).exists())
        return sameIgnoringCase >= 0 ? names[sameIgnoringCase] : name;

    return std::nullopt;
}

bool PresetStore::load (juce::AudioProcessorValueTreeState& parameters, const juce::String& name) const
{
    const auto file = fileFor (name);

    if (file == juce::File())
        return false;

    const auto tree = ParameterTreeReader::fromFile (file);
    return ParameterTreeReader::install (parameters, tree.get());
}

bool PresetStore::save (juce::AudioProcessorValueTreeState& parameters, const juce::String& name) const
{
    const auto file = fileFor (makeSafeName (name));
    const auto xml = parameters.copyState().createXml();

    if (file == juce::File() || xml == nullptr || ! folder.createDirectory())
        return false;

    // writeTo goes through a temporary file beside the target and moves it into place,
    // so a failed write leaves an existing preset untouched.
    return xml->writeTo (file);
}

bool PresetStore::remove (const juce::String& name) const
{
    const auto file = fileFor (name);

    if (file == juce::File() || ! file.existsAsFile())
        return false;

    return Trash::moveToTrash (file) || file.deleteFile();
}
