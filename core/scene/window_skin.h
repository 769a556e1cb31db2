#pragma once
// The pictures of the skinned main window and its size, kept in the working folder's "bin" beside the scene's
// pictures. The picture generator writes them; the window reads them.

#include <string>
#include <string_view>

namespace tq::scene {

// The window's face; its size is the window's size.
inline constexpr std::string_view kSkinFaceFile = "bin/skinface.bmp";
// The window's shape: black where the window is, white where it is not. Same size as the face.
inline constexpr std::string_view kSkinMaskFile = "bin/skinmask.bmp";
// A button's face at rest and pressed, stretched to each button's size.
inline constexpr std::string_view kSkinButtonFile = "bin/skinbtn.bmp";
inline constexpr std::string_view kSkinButtonDownFile = "bin/skinbtn2.bmp";
// The picture the scene panel shows until the first SCAN.
inline constexpr std::string_view kSkinStillFile = "bin/skinstill.bmp";

inline constexpr std::string_view kSkinPictureFiles[] = {kSkinFaceFile, kSkinMaskFile, kSkinButtonFile,
                                                         kSkinButtonDownFile, kSkinStillFile};

// Each picture but the mask comes a second time, drawn at this many times its size, for screens with
// that many device pixels to the window's pixel (or more than one): "bin/skinface@2x.bmp".
inline constexpr int kSkinPictureScale = 2;
inline std::string ScaledPictureFile(std::string_view file) {
  const std::string name(file);
  const std::size_t dot = name.rfind('.');
  return name.substr(0, dot) + "@" + std::to_string(kSkinPictureScale) + "x" + name.substr(dot);
}

inline constexpr int kMainWindowWidth = 480;
inline constexpr int kMainWindowHeight = 440;

}  // namespace tq::scene
