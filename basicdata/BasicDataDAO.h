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
// may end up with two records. A DataStore::Transaction around the lookup and the save (or around
// a find, a change and a save) makes them one change that concurrent writers cannot split.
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

    // A new mapper for the table "T_BasicData_1", owned by the platform.
    Mapper* createMapper() override;

    // Stores this object as the one basic-data record: it takes over the ID of the record stored
    // before, if any, so that the platform replaces that row. The argument is not used; the
    // platform's save always receives 0. Returns the platform's result unchanged. When the lookup
    // of the stored record fails (the store is busy, the table is refused), nothing is stored and
    // the lookup's result is returned.
    ResultMsg save(int flag) override;

    // Sets `object` to a new BasicDataDAO holding the stored row `id`. When there is none, or the
    // platform hands out an object of another class (then `object` becomes null and the stray
    // object is destroyed), nothing else changes. Returns the platform finder's result.
    static ResultMsg FindByID(int id, BasicDataDAO*& object);

    // Sets `object` to a new BasicDataDAO holding the stored record (the first in the platform's
    // order); leaves it as it was when none is stored. Every further object the platform hands
    // out is destroyed. Returns the platform finder's result.
    static ResultMsg FindAll(BasicDataDAO*& object);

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
