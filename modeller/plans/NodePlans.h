#pragma once
// The model nodes' plan operations (RotVkNode::attachStandaloneDxf,
// addHookedPlan, retrieveDxfHooked, removeHookedPlan), done by the node's
// model window, installed in the plan hooks.

struct PlanWindowHooks;

void installNodePlanCalls(PlanWindowHooks& hooks);
