import QtQuick
import QtQuick.Controls

// Metadata of a conversion's output, reached from the option window. Each
// conversion fills it with the file's own tags; the fields keep what was
// typed between showings, and only the fields changed there are written.
ApplicationWindow {
    id: window

    // The container tag each field stands for, in the form's order.
    readonly property var tagKeys: ["title", "artist", "album_artist", "composer", "genre", "date",
                                    "description", "comment"]
    property var filledValues: ["", "", "", "", "", "", "", ""]

    property alias metaTitle: form.firstText
    property alias labelWidth: form.labelWidth
    property alias rowMargin: form.rowMargin
    property alias albumWidth: form.albumWidth
    property alias rightMargin: form.rightMargin
    property alias form: form

    // Shows tags (a map by tag key); the title falls back to fallbackTitle.
    function fill(tags, fallbackTitle) {
        var values = [];
        for (var i = 0; i < tagKeys.length; ++i) {
            var value = tags[tagKeys[i]] || "";
            if (i === 0 && value === "")
                value = fallbackTitle;
            values.push(value);
            form.inputs[i].text = value;
        }
        filledValues = values;
    }

    // The fields changed since fill, as a map by tag key.
    function changedTags() {
        var changed = {};
        for (var i = 0; i < tagKeys.length; ++i) {
            if (form.inputs[i].text !== filledValues[i])
                changed[tagKeys[i]] = form.inputs[i].text;
        }
        return changed;
    }

    title: qsTr("Media Info")
    width: 550
    height: 350
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog

    VPMetadataForm {
        id: form

        anchors.centerIn: parent
        width: parent.width - 20
        height: parent.height * 0.8
        firstCaption: qsTr("Title:")
    }
}
