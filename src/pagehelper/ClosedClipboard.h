// The page reaches neither X selection (CLIPBOARD, PRIMARY) and starts no
// drag, whatever its script does to its documents: see ClosedClipboard.cpp.
#pragma once

// True when Qt WebEngine's calls into QClipboard and QDrag land in this
// program's definitions (the dynamic linker found them first). Checked once
// at start: without it the helper shows no page.
bool ClipboardAndDragsClosed();
