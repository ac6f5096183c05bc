/*
 * Compresses a QImage into JPEG bytes in memory through libjpeg. The entry function repacks the
 * picture as tight RGB rows and passes plain buffers to a row encoder. A libjpeg error jumps back
 * into that encoder, comes out as false with a message, and only then becomes a C++ exception.
 */
#include "printing/pdf/pdf_jpeg.h"

#include "printing/pdf/pdf_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// Public must stay the first member: libjpeg hands back only its jpeg_error_mgr pointer, and
// JPEGErrorExit casts that to the whole struct to reach Jump and Message.
struct TJPEGErrorManager {
  jpeg_error_mgr Public;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JPEGErrorExit(j_common_ptr AInfo)
{
  auto* manager = reinterpret_cast<TJPEGErrorManager*>(AInfo->err);
  (*AInfo->err->format_message)(AInfo, manager->Message);
  // libjpeg requires error_exit not to return, so control goes back to the setjmp in EncodeRows,
  // whose frame still holds the message.
  std::longjmp(manager->Jump, 1);
}

// Replaces the libjpeg default, which prints warnings to stderr.
void JPEGOutputMessage(j_common_ptr) {}

// Encodes rows of packed RGB; false with AError set when libjpeg fails. Kept apart from C++
// objects with destructors, which longjmp would skip.
bool EncodeRows(const unsigned char* APixels, int AWidth, int AHeight, int AQuality, unsigned char** AOut, unsigned long* ASize,
                char* AError)
{
  jpeg_compress_struct info;
  TJPEGErrorManager errors;
  info.err = jpeg_std_error(&errors.Public);
  errors.Public.error_exit = JPEGErrorExit;
  errors.Public.output_message = JPEGOutputMessage;
  if (setjmp(errors.Jump)) {
    std::snprintf(AError, JMSG_LENGTH_MAX, "%s", errors.Message);
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // A null buffer with size 0 makes libjpeg allocate the output with malloc, hence the std::free
  // in the caller.
  jpeg_mem_dest(&info, AOut, ASize);
  info.image_width = JDIMENSION(AWidth);
  info.image_height = JDIMENSION(AHeight);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space and also reset the quality tables, so this stands after
  // the former and before jpeg_set_quality.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, AQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(APixels + size_t(info.next_scanline) * size_t(AWidth) * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

QByteArray hxPDFEncodeJPEG(const QImage& AImage, int AQuality)
{
  if (AImage.isNull() || AImage.width() <= 0 || AImage.height() <= 0) return QByteArray();
  const QImage rgb = AImage.convertToFormat(QImage::Format_RGB888);
  std::vector<unsigned char> pixels(size_t(rgb.width()) * size_t(rgb.height()) * 3);
  // QImage pads scan lines to 4 bytes: a row 5 pixels wide has 15 bytes of colour in 16, so rows
  // are copied one by one.
  for (int y = 0; y < rgb.height(); ++y)
    std::copy_n(rgb.constScanLine(y), size_t(rgb.width()) * 3, pixels.data() + size_t(y) * size_t(rgb.width()) * 3);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  char error[JMSG_LENGTH_MAX] = {};
  const bool ok = EncodeRows(pixels.data(), rgb.width(), rgb.height(), std::clamp(AQuality, 0, 100), &out, &size, error);
  QByteArray result;
  if (ok && out) result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
  std::free(out);
  if (!ok) throw EhxPSPDFException(QStringLiteral("A picture could not be encoded as JPEG: %1").arg(QString::fromLocal8Bit(error)));
  return result;
}
