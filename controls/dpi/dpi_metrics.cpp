#include "controls/dpi/dpi_metrics.h"

CDpiMetrics& CDpiMetrics::Program() {
    static CDpiMetrics metrics(&ui::ScreenDpi());
    return metrics;
}
