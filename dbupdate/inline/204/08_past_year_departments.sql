SET TERM ^ ;
-- Past-year balances (KAMOKU_PZ slots -32 to 15) and analysis budgets
-- (running totals of BYOSAN, slots 1 to 15, profit-and-loss accounts) of
-- department PBCODE of facility PSCODE along the lines of the A4 layout.
-- PHIBUN 0: one row per line; PHIBUN 1: one row per account of a line, the
-- common department '00' allocated (for '00' each balance row at its own
-- rate, otherwise the department's rate of the slot), shares rounded half up.
CREATE OR ALTER PROCEDURE SP_KANENDO_BUMON_ZANDAKA_A4 (
  PSCODE VARCHAR(6) CHARACTER SET ASCII,
  PBCODE VARCHAR(6) CHARACTER SET ASCII,
  PHIBUN INTEGER)
RETURNS (
  GROUPM1 VARCHAR(6) CHARACTER SET ASCII,
  GROUPM2 VARCHAR(6) CHARACTER SET ASCII,
  MSTREC INTEGER,
  SUBREC INTEGER,
  {{32..0~ZANM$$ NUMERIC(16,4)~,\n  }},
  {{1..15~ZANP$$ NUMERIC(16,4)~,\n  }},
  {{1..15~YOSAN$$ NUMERIC(16,4)~,\n  }})
AS
DECLARE VARIABLE VKGROUP VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VKCODE VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VMNUM INTEGER;
DECLARE VARIABLE VAMT NUMERIC(16,4);
DECLARE VARIABLE VROWS INTEGER;
DECLARE VARIABLE VCOMMON NUMERIC(16,4);
{{1..16~DECLARE VARIABLE VR$$ NUMERIC(16,4);~\n}}
BEGIN
  FOR SELECT REC, SUBREC, KGROUP FROM EXTERA4 ORDER BY KGROUP, SUBREC INTO :MSTREC, :SUBREC, :VKGROUP DO
  BEGIN
    IF (COALESCE(PHIBUN, 0) <> 1) THEN
    BEGIN
      SELECT COUNT(*) FROM KAMOKU_PZ P JOIN KAMOKUMST K ON (K.KCODE = P.KCODE)
        WHERE K.EXT1_A4 = :MSTREC AND P.SCODE = :PSCODE AND P.BCODE = :PBCODE INTO :VROWS;
      IF (VROWS > 0) THEN
      BEGIN
        GROUPM1 = VKGROUP;
        GROUPM2 = VKGROUP;
        {{32..0~ZANM$$ = 0;~ }}
        {{1..15~ZANP$$ = 0; YOSAN$$ = 0;~ }}
        FOR SELECT P.MNUM, COALESCE(SUM(P.NUKIZAN), 0) FROM KAMOKU_PZ P JOIN KAMOKUMST K ON (K.KCODE = P.KCODE)
            WHERE K.EXT1_A4 = :MSTREC AND P.SCODE = :PSCODE AND P.BCODE = :PBCODE AND P.MNUM BETWEEN -32 AND 15
            GROUP BY P.MNUM INTO :VMNUM, :VAMT DO
        BEGIN
          {{32..0~IF (VMNUM = -$) THEN ZANM$$ = VAMT;~\n          }}
          {{1..15~IF (VMNUM = $) THEN ZANP$$ = VAMT;~\n          }}
        END
        FOR SELECT M.MNUM, COALESCE(SUM(M.BYOSAN), 0) FROM KAMOKU_MS M JOIN KAMOKUMST K ON (K.KCODE = M.KCODE)
            WHERE K.EXT1_A4 = :MSTREC AND K.BPFLG = 'P' AND M.SCODE = :PSCODE AND M.BCODE = :PBCODE
              AND M.MNUM BETWEEN 1 AND 15
            GROUP BY M.MNUM INTO :VMNUM, :VAMT DO
        BEGIN
          {{1..15~IF (VMNUM = $) THEN YOSAN$$ = VAMT;~\n          }}
        END
        SUSPEND;
      END
    END
    ELSE
      FOR SELECT K.KCODE, K.GROUPM1, K.GROUPM2 FROM KAMOKUMST K
          WHERE K.EXT1_A4 = :MSTREC AND EXISTS (SELECT 1 FROM KAMOKU_SZ Z WHERE Z.SCODE = :PSCODE
                  AND Z.KCODE = K.KCODE AND Z.HCODE = ' ' AND Z.BCODE = :PBCODE)
          ORDER BY K.KCODE INTO :VKCODE, :GROUPM1, :GROUPM2 DO
      BEGIN
        {{32..0~ZANM$$ = 0;~ }}
        {{1..15~ZANP$$ = 0; YOSAN$$ = 0;~ }}
        {{1..16~VR$$ = 0;~ }}
        SELECT {{1..16~COALESCE(HAIBUN$$, 0)~, }} FROM KAMOKU_SZ
          WHERE SCODE = :PSCODE AND KCODE = :VKCODE AND HCODE = ' ' AND BCODE = :PBCODE
          INTO {{1..16~:VR$$~, }};
        IF (PBCODE = '00') THEN
          FOR SELECT P.MNUM, FLOOR(0.5 + COALESCE(SUM(CAST(P.NUKIZAN AS DOUBLE PRECISION) * COALESCE(P.HAIBUN, 0)), 0) / 100)
              FROM KAMOKU_PZ P WHERE P.SCODE = :PSCODE AND P.KCODE = :VKCODE AND P.BCODE = '00'
                AND P.MNUM BETWEEN -32 AND 15
              GROUP BY P.MNUM INTO :VMNUM, :VAMT DO
          BEGIN
            {{32..0~IF (VMNUM = -$) THEN ZANM$$ = ZANM$$ + VAMT;~\n            }}
            {{1..15~IF (VMNUM = $) THEN ZANP$$ = ZANP$$ + VAMT;~\n            }}
          END
        ELSE
        BEGIN
          FOR SELECT P.MNUM, COALESCE(SUM(P.NUKIZAN), 0)
              FROM KAMOKU_PZ P WHERE P.SCODE = :PSCODE AND P.KCODE = :VKCODE AND P.BCODE = :PBCODE
                AND P.MNUM BETWEEN -32 AND 15
              GROUP BY P.MNUM INTO :VMNUM, :VAMT DO
          BEGIN
            {{32..0~IF (VMNUM = -$) THEN ZANM$$ = ZANM$$ + VAMT;~\n            }}
            {{1..15~IF (VMNUM = $) THEN ZANP$$ = ZANP$$ + VAMT;~\n            }}
          END
          -- The common department's balance at this department's rate of the slot.
          FOR SELECT C.MNUM, FLOOR(0.5 + COALESCE(SUM(CAST(C.NUKIZAN AS DOUBLE PRECISION)), 0)
                * COALESCE(MAX(R.HAIBUN), 0) / 100)
              FROM KAMOKU_PZ C LEFT JOIN KAMOKU_PZ R ON (R.SCODE = C.SCODE AND R.KCODE = C.KCODE AND R.HCODE = ' '
                AND R.BCODE = :PBCODE AND R.MNUM = C.MNUM)
              WHERE C.SCODE = :PSCODE AND C.KCODE = :VKCODE AND C.BCODE = '00' AND C.MNUM BETWEEN -32 AND 15
              GROUP BY C.MNUM INTO :VMNUM, :VAMT DO
          BEGIN
            {{32..0~IF (VMNUM = -$) THEN ZANM$$ = ZANM$$ + VAMT;~\n            }}
            {{1..15~IF (VMNUM = $) THEN ZANP$$ = ZANP$$ + VAMT;~\n            }}
          END
        END
        FOR SELECT M.MNUM, COALESCE(SUM(IIF(M.BCODE = :PBCODE, M.BYOSAN, 0)), 0),
            COALESCE(SUM(IIF(M.BCODE = '00' AND :PBCODE <> '00', M.BYOSAN, 0)), 0)
            FROM KAMOKU_MS M JOIN KAMOKUMST K ON (K.KCODE = M.KCODE)
            WHERE M.SCODE = :PSCODE AND M.KCODE = :VKCODE AND K.BPFLG = 'P' AND M.BCODE IN (:PBCODE, '00')
              AND M.MNUM BETWEEN 1 AND 15
            GROUP BY M.MNUM INTO :VMNUM, :VAMT, :VCOMMON DO
        BEGIN
          {{1..15~IF (VMNUM = $) THEN YOSAN$$ = IIF(PBCODE = '00', FLOOR(0.5 + CAST(VAMT AS DOUBLE PRECISION) * VR$$ / 100), VAMT + FLOOR(0.5 + CAST(VCOMMON AS DOUBLE PRECISION) * VR$$ / 100));~\n          }}
        END
        SUSPEND;
      END
  END
END^
SET TERM ; ^
COMMIT;
