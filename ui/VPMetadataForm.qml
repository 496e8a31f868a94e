import QtQuick

// Eight metadata fields with captions and an album picture beside the
// first four: the details page of the media information window and the
// metadata window of a conversion.
Item {
    id: form

    property string firstCaption: qsTr("Title:")
    property int labelWidth: 80
    property int rowMargin: 20
    property int albumWidth: 110
    property int rightMargin: 10

    property alias firstText: firstField.text
    property alias album: album
    readonly property var inputs: [firstField.qt, author.qt, albumArtist.qt, composer.qt,
                                   genre.qt, year.qt, description.qt, comments.qt]

    // A right-aligned caption whose row lies rowMargin below `above`.
    component Caption: Text {
        property Item above

        anchors.top: above ? above.bottom : form.top
        anchors.topMargin: above ? form.rowMargin : 0
        anchors.left: form.left
        width: form.labelWidth
        horizontalAlignment: Text.AlignRight
        font.pointSize: 9
    }

    // Fields beside the picture end before it; those below it end a little
    // before its right edge.
    component Field: VPTextInput {
        property Item caption
        property bool besideAlbum: true

        anchors.left: caption.right
        anchors.leftMargin: 10
        anchors.right: besideAlbum ? album.left : album.right
        anchors.rightMargin: besideAlbum ? 10 : 8
        anchors.verticalCenter: caption.verticalCenter
    }

    Caption { id: firstCaptionText; text: form.firstCaption }
    Caption { id: authorCaption; above: firstCaptionText; text: qsTr("Author:") }
    Caption { id: albumArtistCaption; above: authorCaption; text: qsTr("Album Artist:") }
    Caption { id: composerCaption; above: albumArtistCaption; text: qsTr("Composer:") }
    Caption { id: genreCaption; above: composerCaption; text: qsTr("Genre:") }
    Caption { id: yearCaption; above: genreCaption; text: qsTr("Year:") }
    Caption { id: descriptionCaption; above: yearCaption; text: qsTr("Description:") }
    Caption { id: commentsCaption; above: descriptionCaption; text: qsTr("Comments:") }

    Field { id: firstField; caption: firstCaptionText }
    Field { id: author; caption: authorCaption }
    Field { id: albumArtist; caption: albumArtistCaption }
    Field { id: composer; caption: composerCaption }
    Field { id: genre; caption: genreCaption; besideAlbum: false }
    Field { id: year; caption: yearCaption; besideAlbum: false }
    Field { id: description; caption: descriptionCaption; besideAlbum: false }
    Field { id: comments; caption: commentsCaption; besideAlbum: false }

    Image {
        id: album

        anchors.right: form.right
        anchors.rightMargin: form.rightMargin
        anchors.top: firstField.top
        anchors.bottom: composer.bottom
        width: form.albumWidth
        fillMode: Image.PreserveAspectFit
        source: "qrc:/icon/default_album.png"
    }
}
