// Pictures written as JPEG files (baseline, libjpeg-turbo) for the "/DCTDecode" image streams.
#pragma once

#include <QByteArray>
#include <QImage>

// The image's colours (alpha left out: it goes to a soft mask of its own) as a baseline JPEG file at
// AQuality (0 to 100); an empty array for an empty image.
QByteArray hxPDFEncodeJPEG(const QImage& AImage, int AQuality);
