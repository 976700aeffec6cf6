#pragma once

#include <juce_core/juce_core.h>

/** The desktop's trash, where a removed preset goes so that a misclick can be undone. */
namespace Trash
{
    /** Moves a file into the desktop's trash: the freedesktop.org home trash of the user on
        Linux (restorable from the file manager), the Recycle Bin on Windows. False, leaving
        the file where it is, when there is no trash to move it to.

        On Linux the trash is written here rather than through GIO's g_file_trash: loading
        GIO into a host's process brings its VFS modules with it (gvfs opens a session-bus
        connection and worker threads), which stay in the host for good once loaded. A
        trash folder made here is made private to the user (mode 0700, as the trash's
        rules ask); one that exists is used as it is. */
    bool moveToTrash (const juce::File& file);
} // namespace Trash
