-- The receipt list: every receipt with its computed figures.
-- The row version is the stored receipt's own, read beside the view's figures rather than
-- through them.
SELECT *, (SELECT RV.RowVersion FROM TB_RECEIPT AS RV WHERE RV.ID = V_RECEIPT.ID) AS RowVersion
FROM [V_RECEIPT]
