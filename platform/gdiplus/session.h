// The GDI+ session: calls are refused outside start-up and shutdown.
#pragma once

namespace qvplatform::gdiplus {

bool SessionOpen();

} // namespace qvplatform::gdiplus
