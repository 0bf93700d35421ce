// The frame form's geometry: the metrics it is measured by. Its sizes,
// rectangles and hit test are TForm3D's own (Form3d.h), in Form3dGeometry.cpp.
#pragma once

class TSystemMetrics;

namespace form3d {

// The platform's metrics, made with the application object.
const TSystemMetrics& metrics();

}  // namespace form3d
