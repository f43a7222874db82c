/* 過去仕訳の検索の修正 */

SELECT COUNT(*) FROM ACCVERSION;
  
COMMIT;
