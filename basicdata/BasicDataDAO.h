// BasicDataDAO: the ship's basic data, the 44 principal particulars of a hull, as one record.
//
// The record is stored through the platform's common data library as a row of the table
// "T_BasicData_1"; the platform knows the class under the class key "BasicDataDAO". Members are
// bare numbers in the order of the column table (basicdata/BasicDataColumns.h): no units, no
// checks, nothing derived. A new object holds zero in every member and `ID` 0 ("not stored yet").
//
// Ownership: an object from createObject, FindByID or FindAll belongs to the caller, who destroys
// it through the virtual destructor (deleting it through a DAO pointer is fine). A mapper from
// createMapper belongs to the platform.
//
// Threads: an object takes no locks; use one object from one thread at a time. save looks up the
// stored record and then stores, without a lock in between: run saves one at a time, or the table
// may end up with two records.
#pragma once

#include <cstdint>

#include "module/Export.h"
#include "platform/ResultMsg.h"
#include "platform/subDBDAO.h"

namespace QuellarSpace {

class TEVRA_GREVIK_API BasicDataDAO : public subDBDAO {
  public:
    BasicDataDAO();
    ~BasicDataDAO() override;

    // A new object with every member zero, owned by the caller. Never null: a failure to
    // allocate raises std::bad_alloc.
    static DAO* createObject();

    double AWL = 0.0;
    double Adk = 0.0;
    double B1 = 0.0;
    double BallastDraught = 0.0;
    int32_t BilgeKeel = 0;
    double BlockCoefficient = 0.0;
    double BlockCoefficient_Tbal = 0.0;
    int32_t Calflag = 0;
    double D1Distance = 0.0;
    double DeepestEquilibriumWaterline = 0.0;
    double DesignDraught = 0.0;
    double DesignDraughtDeadweight = 0.0;
    double DesignDraughtDisplace = 0.0;
    double DesignSpeed = 0.0;
    double EmeBallDraught = 0.0;
    double FPLLtoFPDistance = 0.0;
    double FPMinDraught = 0.0;
    double FPSlamDraughtEmpty = 0.0;
    double FPSlamDraughtFull = 0.0;
    int32_t FreeboardType = 0;
    double Freeboardlength = 0.0;
    double FullLoadDraught = 0.0;
    double HeavyBallastDraught = 0.0;
    double Keelthick = 0.0;
    double LPP = 0.0;
    double LWL = 0.0;
    double LengthOverall = 0.0;
    double LightShipWeight = 0.0;
    int32_t MainOperateArea = 0;
    int32_t MaxAngleMorethan40 = 0;
    double MinimumDraughtAP = 0.0;
    double MinimumDraughtFP = 0.0;
    double MldDsipAtSD = 0.0;
    double MouldedBreadth = 0.0;
    double MouldedDepth = 0.0;
    double OuterPlaThick = 0.0;
    int32_t RudderStockFlag = 0;
    double RuleLength = 0.0;
    double ScantlingDraught = 0.0;
    double SummerDeadweight = 0.0;
    double SummerLoadLDraught = 0.0;
    double WaterlineCoefficient_Tbal = 0.0;
    double WaterlineCoefficient_Tsc = 0.0;
    double Zf = 0.0;
};

}  // namespace QuellarSpace
