#include "common/windows/wic.h"

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdio>
#include <utility>

#include "common/windows/com.h"

namespace common::windows {
namespace {

std::string describe(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  if (result == WINCODEC_ERR_COMPONENTNOTFOUND) {
    return std::string("the system has no codec for this image format (") + code + ")";
  }
  if (result == WINCODEC_ERR_BADHEADER || result == WINCODEC_ERR_BADIMAGE ||
      result == WINCODEC_ERR_BADSTREAMDATA || result == WINCODEC_ERR_STREAMREAD ||
      result == WINCODEC_ERR_FRAMEMISSING) {
    return std::string("damaged image data (") + code + ")";
  }
  if (result == E_OUTOFMEMORY) return std::string("out of memory (") + code + ")";
  return std::string("the imaging component failed (") + code + ")";
}

Result<IWICImagingFactory*> create_factory() {
  IWICImagingFactory* factory = nullptr;
  const HRESULT result =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                       IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(result)) return fail("the imaging component is not available: " + describe(result));
  return factory;
}

// BGRA, the order every WIC converter can produce, turned into RGBA in place.
void swap_red_and_blue(std::vector<std::uint8_t>& pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

}  // namespace

Result<RgbaImage> wic_decode(std::span<const std::uint8_t> file, const DimensionsCheck& check) {
  ComScope com;
  auto made = create_factory();
  if (!made) return fail(made.error());
  ComPtr<IWICImagingFactory> factory;
  *factory.out() = made.value();
  if (file.size() > 0xFFFFFFFFu) return fail("the image file is larger than 4 GiB");

  ComPtr<IWICStream> stream;
  HRESULT result = factory->CreateStream(stream.out());
  if (SUCCEEDED(result)) {
    result = stream->InitializeFromMemory(const_cast<BYTE*>(file.data()),
                                          static_cast<DWORD>(file.size()));
  }
  ComPtr<IWICBitmapDecoder> decoder;
  if (SUCCEEDED(result)) {
    result = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.out());
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.out());
  UINT width = 0, height = 0;
  if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
  if (FAILED(result)) return fail(describe(result));
  if (auto refused = check(width, height)) return fail(std::move(*refused));

  ComPtr<IWICFormatConverter> converter;
  result = factory->CreateFormatConverter(converter.out());
  if (SUCCEEDED(result)) {
    result =
        converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                              nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  RgbaImage image;
  image.width = width;
  image.height = height;
  const std::uint64_t stride = std::uint64_t{width} * 4;
  if (stride * height > 0xFFFFFFFFu) return fail("the image is too large to decode here");
  image.pixels.resize(static_cast<std::size_t>(stride * height));
  if (SUCCEEDED(result)) {
    result = converter->CopyPixels(nullptr, static_cast<UINT>(stride),
                                   static_cast<UINT>(image.pixels.size()), image.pixels.data());
  }
  if (FAILED(result)) return fail(describe(result));
  swap_red_and_blue(image.pixels);
  return image;
}

Result<std::string> wic_encode_png(const RgbaImage& image) {
  ComScope com;
  auto made = create_factory();
  if (!made) return fail("PNG encoding failed: " + made.error());
  ComPtr<IWICImagingFactory> factory;
  *factory.out() = made.value();

  std::vector<std::uint8_t> bgra = image.pixels;
  swap_red_and_blue(bgra);
  const std::uint64_t stride = std::uint64_t{image.width} * 4;
  if (bgra.size() > 0xFFFFFFFFu) return fail("PNG encoding failed: the image is too large");

  ComPtr<IStream> memory;
  HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, memory.out());
  ComPtr<IWICBitmapEncoder> encoder;
  if (SUCCEEDED(result))
    result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out());
  if (SUCCEEDED(result)) result = encoder->Initialize(memory.get(), WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(frame.out(), options.out());
  if (SUCCEEDED(result)) result = frame->Initialize(options.get());
  if (SUCCEEDED(result)) result = frame->SetSize(image.width, image.height);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  if (SUCCEEDED(result) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
    return fail("PNG encoding failed: the system's encoder does not take 32-bit BGRA pixels");
  }
  if (SUCCEEDED(result)) {
    result = frame->WritePixels(image.height, static_cast<UINT>(stride),
                                static_cast<UINT>(bgra.size()), bgra.data());
  }
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  STATSTG status{};
  if (SUCCEEDED(result)) result = memory->Stat(&status, STATFLAG_NONAME);
  HGLOBAL block = nullptr;
  if (SUCCEEDED(result)) result = GetHGlobalFromStream(memory.get(), &block);
  if (FAILED(result)) return fail("PNG encoding failed: " + describe(result));
  const auto size = static_cast<std::size_t>(status.cbSize.QuadPart);
  const void* bytes = GlobalLock(block);
  if (bytes == nullptr) return fail("PNG encoding failed: the encoded bytes cannot be read");
  std::string png(static_cast<const char*>(bytes), size);
  GlobalUnlock(block);
  return png;
}

}  // namespace common::windows
