/* 新元号 */
COMMIT;
