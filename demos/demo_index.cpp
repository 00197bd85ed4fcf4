/*
 * Gathers the addresses of the demo records into one constant table, which FindDemo reads by
 * number.
 */
#include "demos/demo_index.h"

#include "demos/cover_carousel.h"
#include "demos/cover_flow.h"
#include "demos/demos_01_04.h"
#include "demos/demos_05_08.h"
#include "demos/demos_09_12.h"
#include "demos/demos_13_15.h"
#include "demos/demos_16_18.h"
#include "demos/demos_19_20.h"
#include "demos/demos_21_22.h"
#include "demos/demos_23_25.h"
#include "demos/demos_26_27.h"
#include "demos/particle_fountain.h"
#include "demos/spark_fountain.h"
#include "demos/text_stars.h"

// Demo n must stand at index n - 1: FindDemo(30) returns g_demos[29], which is &g_demo30. With
// fewer entries than kDemoCount this still compiles, and the last pointers are null.
const Demo* const g_demos[kDemoCount] = {
    &g_demo01, &g_demo02, &g_demo03, &g_demo04, &g_demo05, &g_demo06, &g_demo07,
    &g_demo08, &g_demo09, &g_demo10, &g_demo11, &g_demo12, &g_demo13, &g_demo14,
    &g_demo15, &g_demo16, &g_demo17, &g_demo18, &g_demo19, &g_demo20, &g_demo21,
    &g_demo22, &g_demo23, &g_demo24, &g_demo25, &g_demo26, &g_demo27, &g_demo28,
    &g_demo29, &g_demo30, &g_demo31, &g_demo32, &g_demo33,
};
