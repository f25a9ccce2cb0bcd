/*
 * Picks the view manager's resources when a manager exists and has some, and otherwise the
 * resource manager's own instance.
 */
#include "framework/views/PimViewResources.h"

#include "framework/core/PimResourceManager.h"
#include "framework/views/PimViewManager.h"

CPimResourceManager* PimGetViewResources() {
    CPimViewManager* manager = CPimViewManager::GetInstance();
    CPimResourceManager* resources = manager ? manager->GetResources() : nullptr;
    return resources ? resources : CPimResourceManager::GetInstance();
}
