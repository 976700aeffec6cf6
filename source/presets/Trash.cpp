#include "Trash.h"

#include "FileInFolder.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdio>
 #include <cstring>
 #include <sys/stat.h>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace Trash
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** A path as the trash's info files record it: bytes outside RFC 2396's unreserved set
        (and '/') escaped as %XX. */
    juce::String escapedPath (const juce::String& path)
    {
        juce::String escaped;
        const char* unreserved = "-_.!~*'()/";

        for (auto* p = path.toRawUTF8(); *p != 0; ++p)
        {
            const auto byte = (unsigned char) *p;

            if (juce::CharacterFunctions::isLetterOrDigit ((char) byte) && byte < 128)
                escaped << (char) byte;
            else if (std::strchr (unreserved, (int) byte) != nullptr)
                escaped << (char) byte;
            else
                escaped << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
        }

        return escaped;
    }

    /** Creates a file only if there is none of that name (the trash's way of claiming a name). */
    bool createExclusively (const juce::File& file, const juce::String& content)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd < 0)
            return false;

        const auto* bytes = content.toRawUTF8();
        const auto size = content.getNumBytesAsUTF8();
        const bool written = ::write (fd, bytes, size) == (ssize_t) size;
        return (::close (fd) == 0) && written;
    }

    /** A folder of the trash: one that is there is taken as it is (the user may have given it
        other permissions); a missing one is made readable by its owner alone. */
    bool privateFolder (const juce::File& folder)
    {
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return true;

        return errno == EEXIST && folder.isDirectory();
    }

    /** The user's trash (as freedesktop.org desktops lay it out): $XDG_DATA_HOME/Trash,
        by default ~/.local/share/Trash. */
    juce::File homeTrash()
    {
        const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome)
                                                               : juce::File ("~/.local/share");
        return base.getChildFile ("Trash");
    }
} // namespace

bool moveToTrash (const juce::File& file)
{
    if (! file.exists())
        return false;

    const auto trash = homeTrash();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! trash.getParentDirectory().createDirectory() || ! privateFolder (trash) || ! privateFolder (files)
        || ! privateFolder (info))
        return false;

    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    const auto record = "[Trash Info]\nPath=" + escapedPath (file.getFullPathName())
                        + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    // The info file claims the name; another program trashing a file of the same name at
    // the same moment then takes the next one.
    for (int attempt = 1; attempt < 1000; ++attempt)
    {
        const auto name = attempt == 1 ? file.getFileName() : stem + "." + juce::String (attempt) + extension;
        const auto infoFile = fileInFolder (info, name + ".trashinfo");
        const auto target = fileInFolder (files, name);

        if (target.exists() || ! createExclusively (infoFile, record))
            continue;

        if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        // Another volume: the trash there is not ours to create; copy into the home trash.
        if (errno == EXDEV && file.existsAsFile() && file.copyFileTo (target))
        {
            if (file.deleteFile())
                return true;

            target.deleteFile();
        }

        infoFile.deleteFile();
        return false;
    }

    return false;
}
#else
bool moveToTrash (const juce::File& file)
{
    // The Recycle Bin on Windows.
    return file.exists() && file.moveToTrash() && ! file.exists();
}
#endif
} // namespace Trash
