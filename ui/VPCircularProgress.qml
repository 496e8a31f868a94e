import QtQuick

// A ring that fills clockwise from the top as `value` goes from 0 to 1,
// around a black disc.
Item {
    id: progress

    property int size: 150
    property int lineWidth: 5
    property real value: 0
    property color primaryColor: "#29b6f6"
    property color secondaryColor: "#e0e0e0"
    property int animationDuration: 500

    width: size
    height: size

    onValueChanged: {
        canvas.degree = value * 360;
        canvas.requestPaint();
    }

    Canvas {
        id: canvas

        property real degree: 0

        anchors.fill: parent
        antialiasing: true

        onPaint: {
            var ctx = getContext("2d");
            var centre = width / 2;
            var radius = progress.size / 2 - progress.lineWidth;
            var start = Math.PI * 1.5;

            ctx.reset();
            ctx.clearRect(0, 0, width, height);

            var side = width - 16;
            ctx.beginPath();
            ctx.fillStyle = "black";
            ctx.roundedRect(8, 8, side, side, side / 2, side / 2);
            ctx.fill();

            ctx.lineCap = "round";
            ctx.lineWidth = progress.lineWidth;

            ctx.beginPath();
            ctx.strokeStyle = progress.secondaryColor;
            ctx.arc(centre, centre, radius, start, start + Math.PI * 2, false);
            ctx.stroke();

            ctx.beginPath();
            ctx.strokeStyle = progress.primaryColor;
            ctx.arc(centre, centre, radius, start, start + degree * Math.PI / 180, false);
            ctx.stroke();
        }
    }
}
