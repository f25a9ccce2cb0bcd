#pragma once

class CPimResourceManager;

// The resources the views draw with: the view manager's, else the published ones.
CPimResourceManager* PimGetViewResources();
