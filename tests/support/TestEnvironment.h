#pragma once

// Points HOME and the XDG folders at a folder of the build tree, so that the
// settings store, the conversion folder and caches of tests never touch the
// user's own. Called first thing by the test mains.
void tavrelIsolateTestHome();
