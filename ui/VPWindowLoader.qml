import QtQuick

// A secondary window (or dialog) made the first time it is needed: each costs
// start-up time, and most runs open few of them. Until then item is null.
Loader {
    // The window, made now when it was not yet.
    function make() {
        active = true;
        return item;
    }

    active: false
}
